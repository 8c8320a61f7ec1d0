// Animation and expression cues. Every start goes through the character
// core's char_set_animation, so a cue run as an event makes the event runner
// go on with the new animation's events.
#include "game/char_behaviours/anim_cues.h"

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/characters/expressions.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"

namespace game {

using namespace anim_cues;
using behaviour_frame::current_character;
using behaviour_frame::current_command_word;
namespace cr = character_record;

namespace {

constexpr vaddr player_pos_y = character_data::character_records + 0x18;
constexpr uint8_t two_handed_weapon = 0x25;
constexpr uint8_t expression_locked = 0x2A;
constexpr uint8_t landing_settling = 0x08, landing_settled = 0x04;

// What is written to the character just before a fixed animation starts.
enum class First { none, settle, mark, release };

vaddr current(uint8_t* rdram) { return read_u32(rdram, current_character); }

// Shared by the cues that start an animation directly. The index is cut to 16 bits, so one past
// 0xFFFF would wrap to 0.
void set_animation(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t index, float speed, float blend,
                   uint32_t once = 0) {
    fn::char_set_animation(rdram, ctx, into(c), index & 0xFFFF, speed, blend, 0.0f, 0.0f, once);
}

void fixed_animation(uint8_t* rdram, recomp_context* ctx, uint32_t index, float speed, float blend, First first,
                     bool via_current) {
    const vaddr c = current(rdram);
    switch (first) {
    case First::settle: {
        const uint8_t bits = load(rdram, c, cr::landing_flags);
        // Turns the settling bit into the settled bit and leaves the others alone: 0x09 becomes
        // 0x05, while 0x01 stays 0x01.
        store(rdram, c, cr::landing_flags,
              static_cast<uint8_t>(((bits & landing_settling) != 0 ? bits | landing_settled : bits) & ~landing_settling));
        break;
    }
    case First::mark: store(rdram, c, cr::mark_byte, 1); break;
    case First::release:
        store(rdram, c, cr::landing_stance, 0);
        store(rdram, c, cr::landing_marker, 0);
        break;
    case First::none: break;
    }
    StackFrame frame(rdram, ctx, 0x28);
    // Both routes end in the same start for the current character; the first looks the character
    // up again.
    if (via_current) fn::current_char_set_animation(rdram, ctx, index, speed, blend);
    else set_animation(rdram, ctx, c, index, speed, blend);
}

// Steps to the following animation id at the character's stored rate, so a rate of zero carries
// over to the new animation too.
void next_animation(uint8_t* rdram, recomp_context* ctx, uint32_t once) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x28);
    set_animation(rdram, ctx, c, load(rdram, c, cr::anim_id) + 1u, load(rdram, c, cr::anim_rate), 3.0f, once);
}

} // namespace

RECOMP_FUNC void current_char_set_animation(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4) & 0xFFFF;
    // Speed and blend arrive as raw float bits in integer registers, as the calling convention
    // passes floats that follow an integer argument.
    const float speed = bits_float(ctx->r5), blend = bits_float(ctx->r6);
    StackFrame frame(rdram, ctx, 0x28);
    set_animation(rdram, ctx, current(rdram), index, speed, blend);
}

// Makes one function for each row of the list. The same list fills the function table below, so a
// new row gets both its body and its entry.
#define GAME_FIXED_ANIMATION_DEFINE(name, address, index, speed, blend, first, via) \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) {                      \
        fixed_animation(rdram, ctx, index, speed, blend, First::first, via);          \
    }
GAME_FIXED_ANIMATIONS(GAME_FIXED_ANIMATION_DEFINE)
#undef GAME_FIXED_ANIMATION_DEFINE

RECOMP_FUNC void current_char_splash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    float s = (load(rdram, c, cr::pos[1]) - (load(rdram, c, cr::water_y) - 150.0f)) * read_f32(rdram, splash_rate_factor);
    s = s < 0.0f ? 1.0f : s + 1.0f;
    StackFrame frame(rdram, ctx, 0x18);
    fn::current_char_set_animation(rdram, ctx, 0xD1u, s, 4.0f);
}

RECOMP_FUNC void current_char_next_animation(uint8_t* rdram, recomp_context* ctx) { next_animation(rdram, ctx, 0); }
RECOMP_FUNC void current_char_next_animation_once(uint8_t* rdram, recomp_context* ctx) { next_animation(rdram, ctx, 1); }

RECOMP_FUNC void current_char_hurt_or_die(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x28);
    // At zero life the hurt animation is skipped and the other routine takes over.
    if (load(rdram, c, cr::life) == 0) {
        fn::func_1507CD64(rdram, ctx, into(c), 1u);
        return;
    }
    const vaddr ps = load(rdram, c, cr::player_state);
    // A character without player state counts as not two-handed, which also keeps the weapon read
    // off a null pointer.
    const bool two_handed = ps != 0 && load(rdram, ps, player_state::action_kind) == two_handed_weapon;
    set_animation(rdram, ctx, c, two_handed ? 0x1AB : 0xF0, 1.5f, 3.0f);
}

RECOMP_FUNC void current_char_freeze_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    {
        StackFrame frame(rdram, ctx, 0x18);
        fn::char_fade(rdram, ctx, into(c), 2u, 7u, 8u, 0u);
    }
    // The rate is cleared in the record and in the live animation state. The record's copy is what
    // the next-animation cues read, so they would start frozen as well.
    store(rdram, c, cr::anim_rate, 0.0f);
    const vaddr a = load(rdram, c, cr::anim_state);
    if (a != 0) store(rdram, a, anim_state::rate, 0.0f);
}

RECOMP_FUNC void current_char_anim_slow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    StackFrame frame(rdram, ctx, 0x28);
    // Starts the same animation again at a hundredth of normal speed with no blend.
    set_animation(rdram, ctx, c, load(rdram, c, cr::anim_id), 0.01f, 0.0f);
}

RECOMP_FUNC void current_char_anim_hold_end(uint8_t* rdram, recomp_context*) {
    const vaddr a = load(rdram, current(rdram), cr::anim_state);
    // Sets the top bit and keeps the rest of the id. Without an animation state nothing happens.
    if (a != 0) store(rdram, a, anim_state::anim, static_cast<uint16_t>(load(rdram, a, anim_state::anim) | 0x8000));
}

RECOMP_FUNC void current_char_anim_restart_set(uint8_t* rdram, recomp_context*) {
    // Memory is big-endian, so byte 3 is the low byte of the command word.
    store(rdram, current(rdram), cr::anim_restart, read_u8(rdram, current_command_word + 3));
}

// Repeats part of an animation while the character is high enough above the floor. A command
// ending in 0x8014 gives 20.0 as the result and also asks that the player be lower than the
// character.
RECOMP_FUNC void anim_event_loop_airborne(uint8_t* rdram, recomp_context*) {
    const vaddr c = current(rdram);
    const uint32_t w = read_u32(rdram, current_command_word);
    if (!(load(rdram, c, cr::floor_dist) > read_f32(rdram, airborne_loop_height))) return;
    if ((w & 0x8000) != 0 && !(read_f32(rdram, player_pos_y) < load(rdram, c, cr::pos[1]))) return;
    write_f32(rdram, behaviour_frame::anim_event_result, static_cast<float>(w & 0xFF));
    write_u32(rdram, behaviour_frame::anim_event_continue, 0);
    // Steps the event index back by one so that this event comes up again on the next pass and the
    // test is repeated.
    store(rdram, c, cr::anim_event_next, static_cast<uint8_t>(load(rdram, c, cr::anim_event_next) - 1));
}

// The command word holds two expression bytes at the top and a 16-bit time below. A locked base
// expression is left as it is.
RECOMP_FUNC void current_char_expression(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    if (load(rdram, c, cr::base_expression) == expression_locked) return;
    const uint32_t w = read_u32(rdram, current_command_word);
    uint32_t time = w & 0xFFFF;
    // 0xFFFF is passed on unscaled. Other times are divided by the animation rate: 30 frames at
    // rate 0.5 become 60 ticks.
    if (time != 0xFFFF) {
        // Frames of the animation to ticks at its current rate.
        const vaddr a = load(rdram, c, cr::anim_state);
        float rate = a != 0 ? load(rdram, a, anim_state::rate) : 0.0f;
        // A frozen or missing animation would divide by zero, so the default rate stands in.
        if (rate == 0.0f) rate = read_f32(rdram, expression_default_rate);
        time = float_to_unsigned(static_cast<float>(time) / rate) & 0xFFFF;
    }
    StackFrame frame(rdram, ctx, 0x20);
    fn::char_set_expression(rdram, ctx, into(c), w >> 24, (w >> 16) & 0xFF, time, 0u);
}

RECOMP_FUNC void current_char_expression_in_water(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const float water = load(rdram, c, cr::water_y);
    // Goes on when the character has water and the eye is at or below its surface.
    if (water == read_f32(rdram, no_water_expression) || water < static_cast<float>(load(rdram, c, cr::eye_point[1]))) {
        return;
    }
    const uint32_t e = load(rdram, c, cr::life) < 2 ? 0x29 : 0x2C;
    // The expression cue takes its input from the command word, so the word is rewritten in place.
    // With life at 5, 0x1234001E becomes 0x2C00001E: new expression, second byte cleared, time
    // kept. The new word remains there after the call.
    write_u32(rdram, current_command_word, (e << 24) | (read_u32(rdram, current_command_word) & 0xFFFF));
    fn::current_char_expression(rdram, ctx, 0u);
}

namespace {
#define GAME_FIXED_ANIMATION_ROW(name, address, index, speed, blend, first, via) GAME_FUNC(name, address, 0),
const GameFunction functions[] = {
    GAME_FUNC(current_char_splash, 0x1506B078, 0),
    GAME_FUNC(current_char_set_animation, 0x1506B100, 0),
    GAME_FUNC(current_char_next_animation, 0x1506B14C, 0),
    GAME_FUNC(current_char_next_animation_once, 0x1506B198, 0),
    GAME_FUNC(current_char_hurt_or_die, 0x1506B520, 0),
    GAME_FUNC(current_char_freeze_fade, 0x1506B5E4, 0),
    GAME_FUNC(current_char_anim_slow, 0x1506D4F4, 0),
    GAME_FUNC(current_char_expression, 0x1506D584, 0),
    GAME_FUNC(current_char_expression_in_water, 0x1506D6B4, 0),
    GAME_FUNC(current_char_anim_restart_set, 0x1506D934, 0),
    GAME_FUNC(anim_event_loop_airborne, 0x1506EC50, 0),
    GAME_FUNC(current_char_anim_hold_end, 0x1506ECD0, 0),
    GAME_FIXED_ANIMATIONS(GAME_FIXED_ANIMATION_ROW)
};
#undef GAME_FIXED_ANIMATION_ROW
} // namespace

extern const FunctionTable anim_cue_functions = functions;

} // namespace game
