// The context action machine: entry masking of B and Z, the dispatch by the
// pending kind, the common exit that ends, marks and animates, and the two
// services every kind uses to start an action and to pick a melee swing.
#include "game/characters/character_frame.h"
#include "../characters/motion_calls.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/frame_pass.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/leaf_maths.h"
#include "context_kinds.h"

namespace game {

namespace cr = character_record;
namespace ps = player_state;

namespace context {

// context_try_start looks for B in the last argument; extra supplies it on calls whose own B was
// dropped.
uint16_t ContextCall::try_start(uint32_t animation, uint32_t flags, uint32_t kind, uint32_t extra) const {
    return static_cast<uint16_t>(
        fn::context_try_start(rdram, ctx, into(r), animation, flags, kind, pressed | extra));
}

int8_t ContextCall::stick_x() const {
    return read_s8(rdram, read_u32(rdram, frame_pass_data::current_pad) + 2);
}

int8_t ContextCall::stick_y() const {
    return read_s8(rdram, read_u32(rdram, frame_pass_data::current_pad) + 3);
}

// This reads the pad afresh, whereas held is the value passed in at entry.
uint16_t ContextCall::pad_held() const { return read_u16(rdram, read_u32(rdram, frame_pass_data::current_pad)); }

void ContextCall::attach(uint32_t set) const {
    fn::char_attach(rdram, ctx, into(r), set, 1.0f, 0u);
}

void ContextCall::detach(uint32_t set) const { fn::char_detach(rdram, ctx, ptr(r), set); }

uint32_t ContextCall::random() const { return U32(fn::rand_u32(rdram, ctx)); }

void ContextCall::post_weapon_flags(uint8_t flags) const {
    // Flags are merged, so several posts before the fire pass add up instead of replacing each
    // other.
    store(rdram, p, player_state::weapon_flags, load(rdram, p, player_state::weapon_flags) | flags);
    write_u8(rdram, context_data::weapon_pass_pending, 1);
}

void ContextCall::sound_here(uint32_t id, uint32_t volume, uint32_t far, uint32_t near, vaddr callback, uint32_t owner,
                             uint32_t block, uint32_t extra) const {
    const auto axis = [&](uint32_t i) {
        // The position is cut to a whole number, narrowed to 16 bits and sign-extended: -12.7
        // becomes -12 and is passed as 0xFFFFFFF4.
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(load(rdram, r, cr::pos[i])))));
    };
    fn::sound_play_at_position(rdram, ctx, id, axis(0), axis(1), axis(2), volume, far, near, callback, owner, block,
                               extra, 0u);
}

void ContextCall::aim_steer(uint32_t mask) const {
    // held is not touched by drop_buttons, so a forced call still steers with Z if it was held.
    fn::player_aim_steer(rdram, ctx, into(r), held, mask);
}

namespace {

constexpr uint32_t kind_count = 66;
// Lies just above keep_anim, so the caller can tell a handled call from a refused start.
constexpr uint16_t handled_result = 1000;

// B goes from the call's buttons and the port's presses alike, so nothing
// later in the frame sees it either.
void drop_buttons(ContextCall& c, uint32_t bits) {
    c.pressed &= ~bits;
    write_u32(c.rdram, player_control_data::pad_pressed_port, read_u32(c.rdram, player_control_data::pad_pressed_port) & ~bits);
}

KindHandler kind_handler(uint8_t kind) {
    // The first family to return a handler wins, so a kind claimed by two families would go to the
    // earlier one.
    for (KindHandler (*family)(uint8_t) :
         {simple_kind_handler, tool_kind_handler, gun_kind_handler, aim_kind_handler, carry_kind_handler})
        if (KindHandler h = family(kind)) return h;
    return nullptr;
}

uint16_t finish(ContextCall& c, bool no_animation) {
    uint8_t* rdram = c.rdram;
    if (c.forced || c.hit) store(rdram, c.p, ps::context_cooldown, 0);
    // A hit takes precedence over a forced end: it drops the handler's animation and returns
    // handled_result.
    if (c.hit) {
        c.anim = 0;
        c.handled = true;
        if (c.keep_on_hit) c.set_active_kind(0);
    } else if (c.forced) {
        store(rdram, c.p, ps::trigger[1], 0);
        c.set_active_kind(0);
        // Phase 3 marks a put-away that try_start has accepted; it survives so that a forced end
        // does not cut it short.
        if (load(rdram, c.p, ps::action_phase) != 3) store(rdram, c.p, ps::action_phase, 0);
    }
    // 0 means no animation was chosen and keep_anim that a start was refused; both leave the
    // playing one. no_animation suppresses only this step, as the number is still returned.
    if (c.anim != 0 && c.anim != keep_anim && !no_animation)
        motion::set_animation(rdram, c.ctx, c.r, c.anim, c.speed, c.blend, c.start);
    if (c.active) store(rdram, c.p, ps::reaction_mark, 1);
    if (c.sound != 0) fn::char_effect_sound(rdram, c.ctx, c.sound, into(c.r));
    return c.handled ? handled_result : c.anim;
}

} // namespace
} // namespace context

void func_15065A5C(uint8_t* rdram, recomp_context* ctx) {
    using namespace context;
    // Registers carry the record, the held buttons, the pressed buttons and the motion as float
    // bits; the flags and the kind come as stack words. The flags stored in c count only when
    // exactly 1.
    const vaddr r = U32(ctx->r4);
    ContextCall c{rdram,
                  ctx,
                  r,
                  load(rdram, r, cr::player_state),
                  U32(ctx->r5) & 0xFFFF,
                  static_cast<uint8_t>(arg_word(rdram, ctx, 5)),
                  arg_word(rdram, ctx, 4) == 1,
                  arg_word(rdram, ctx, 6) == 1,
                  arg_word(rdram, ctx, 7) == 1};
    const bool no_animation = arg_word(rdram, ctx, 8) != 0;
    c.pressed = U32(ctx->r6);
    // Only players carry a PlayerState; without one there is nothing to run.
    if (!in_ram(c.p, ps::size)) {
        ctx->r2 = 0;
        return;
    }
    // A put-away in progress, an action hold or a forced end must not let B start anything, so it
    // goes before a handler runs.
    if (load(rdram, c.p, ps::action_phase) == 3 || load(rdram, r, cr::action_hold) != 0 || c.forced) drop_buttons(c, button_b);
    if (c.forced) {
        if (load(rdram, r, cr::action_hold) == 0) store(rdram, r, cr::anim_events, 0);
        drop_buttons(c, button_z);
    }
    // Rising adds 50, so standing() fails in a jump even when the motion passed in is 0.
    c.motion = bits_float(ctx->r7) + (load(rdram, r, cr::speed_y) > 0.0f ? 50.0f : 0.0f);
    // Kind 0 wraps to the largest unsigned value and fails the bound, while 66 gives 65 and
    // passes. The full word is tested, so 265 is rejected although its low byte is 9.
    const uint32_t index = static_cast<uint32_t>(arg_word(rdram, ctx, 5)) - 1;
    if (index < kind_count) {
        if (KindHandler h = kind_handler(c.kind); h && h(c) == KindEnd::return_zero) {
            // return_zero skips finish, so the hit and forced clean-up, the animation and the
            // sound are all left out.
            ctx->r2 = 0;
            return;
        }
    }
    ctx->r2 = finish(c, no_animation);
}

void context_try_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint16_t anim = U32(ctx->r5) & 0xFFFF;
    const bool set_hold = U32(ctx->r6) & 1;
    const uint8_t kind = U32(ctx->r7) & 0xFF;
    const uint32_t buttons = arg_word(rdram, ctx, 4);
    const vaddr p = load(rdram, r, cr::player_state);
    // The refusal is stored first, so each early return below reports keep_anim.
    ctx->r2 = context::keep_anim;
    if (!(buttons & context::button_b) || !in_ram(p, ps::size)) return;
    if (load(rdram, r, cr::floor_dist) != 0.0f || load(rdram, r, cr::speed_y) > 0.0f) return;
    const uint8_t phase = load(rdram, p, ps::action_phase);
    // Only phases 0 and 2 accept a start, and an animation already playing is not started again.
    if (load(rdram, p, ps::ladder) != 0 || anim == load(rdram, r, cr::anim_id) || (phase != 0 && phase != 2) ||
        load(rdram, p, ps::thrown) != 0)
        return;
    // A kind already in hand renews this byte, so only a kind 0 start, the put-away, gets past it.
    if (kind != 0 && load(rdram, r, cr::jump_lock) != 0) return;
    if (set_hold) store(rdram, r, cr::jump_lock, 20);
    if (kind != 0) {
        // A kind start in the held state is refused, but the hold byte stays.
        if (phase == 2) return;
        // Drawing kind 9 with animation 123 from phase 0 gives phase 1, active kind 9, both locks
        // at 255 and result 123. Its put-away from phase 2 gives phase 3, kind 0 and result 125.
        store(rdram, p, ps::action_phase, 1);
    } else {
        store(rdram, p, ps::action_phase, 3);
    }
    store(rdram, p, ps::action_kind, kind);
    store(rdram, r, cr::landing_marker, context::lock_held);
    store(rdram, r, cr::landing_stance, context::lock_held);
    ctx->r2 = anim;
}

void context_combo_pick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint16_t first = U32(ctx->r5) & 0xFFFF, second = U32(ctx->r6) & 0xFFFF, third = U32(ctx->r7) & 0xFFFF;
    // The random number is drawn even when the choice is replaced below, so each call uses up one.
    uint16_t chosen = (fn::rand_u32(rdram, ctx) & 1) ? second : first;
    const uint16_t playing = load(rdram, r, cr::anim_id);
    if (playing == first || playing == second) {
        chosen = third;
        // The third swing follows the first or second only once the timer has reached 40. Earlier
        // calls leave before the target search, so heading and lock stay unchanged.
        if (load(rdram, r, cr::catch_timer) < 40) {
            ctx->r2 = context::keep_anim;
            return;
        }
    }
    if (playing == third) chosen = context::keep_anim;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr yaw = frame.at(0x18);
    // A low byte of 255 means no target: yaw is then not read and the heading stays.
    if ((fn::char_find_target(rdram, ctx, ptr(r), into(yaw), 0u, 254u, 64u) & 0xFF) != 255)
        store(rdram, r, cr::heading, read_u16(rdram, yaw));
    // This also runs while the third swing is playing: the character may turn and is locked again,
    // though keep_anim is returned.
    store(rdram, r, cr::landing_stance, context::lock_held);
    ctx->r2 = chosen;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(context_try_start, 0x15063E84, 0),
    GAME_FUNC(context_combo_pick, 0x150641D8, 0),
    GAME_FUNC(func_15065A5C, 0x15065A5C, 0),
};
} // namespace
extern const FunctionTable context_machine_functions{functions};

} // namespace game
